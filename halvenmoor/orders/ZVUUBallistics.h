#pragma once
// Shared flight geometry: the launch speed and elevation of a ballistic
// shot, a Catmull-Rom flight path through points and its length, headings
// between points, tiles and units, the depth keeping of submerged units and
// the highest ground under a hull. Everything here is pure arithmetic on
// simulation state. Headings: yaw 0 points along +y, the heading from a to
// b is atan2(-(b.x - a.x), b.y - a.y).

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"

class GETransformation;
class GEViewport;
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

// Where to aim at a target: a flying target one second ahead along its
// heading turned by half its turn rate; a moving target where a shot (or
// the attacker itself) leaving now meets it on its course to its next
// waypoint; else (no attacker, no waypoint, no meeting time, a point off
// the map) where the target stands. Nothing is written without a target.
void ZVUUComputeInterceptPoint(const ZVComplexUnit* attacker, const ZVComplexUnit* target, GE3DPoint& out,
                               bool useProjectile);
// The meeting time t >= 0 of a shot of speed `shot` from distance `distance`
// with a target moving at `target` along a course whose angle to the line
// from the shooter has cosine `cosine`: the first root of
// (shot^2 - target^2) t^2 + 2 cosine target distance t - distance^2 = 0 that
// is not negative. False when there is none (or the distance is 0).
bool ZVUUSolveInterceptTime(float shot, float target, float cosine, float distance, float& outTime);

// The pitch factor of a moving sound source heard at `listener`; written
// only when the base value and the unit's speed are both positive.
void ZVUUGetDopplerFactor(const ZVComplexUnit& unit, const GE3DPoint& listener, float base, float& outFactor);
// The same from the source's speed and the cosine between its forward axis
// and the direction to the listener.
float ZVUUDopplerFactor(float speed, float cosine);

// What the local player hears of a sound at a world point: the game view's
// camera and projection, the listener (the camera's position) and whether a
// tile is visible to the local player. The program installs it; until then
// nothing is heard.
struct ZVLocalSoundView {
    const GEViewport* mViewport = nullptr;
    GE3DPoint mListener{0.0f, 0.0f, 0.0f};
    std::function<bool(long tileX, long tileY)> mTileVisible;
};
ZVLocalSoundView& ZVGetLocalSoundView();
// Volume (0 to maxVolume), pan (-1 to 1) and pitch of a sound at `point`:
// silent off the map or on a tile the local player does not see; the pan
// dead zone is the middle quarter of the screen; the volume fades past the
// screen's edges, 4 units behind the camera and from depth 27 to 35.
void ZVUUProjectPointForLocalView(float maxVolume, const GE3DPoint& point, float& volume, float& pan, float& pitch);
void ZVUUProjectPointForLocalView(const ZVLocalSoundView& view, float maxVolume, const GE3DPoint& point,
                                  float& volume, float& pan, float& pitch);
// The same from the point's normalised screen position (nx, ny), its depth
// in front of the camera and its squared distance from the listener.
void ZVUUSoundFromNormalized(float nx, float ny, float depth, float listenerDistanceSquared, float maxVolume,
                             float& volume, float& pan, float& pitch);

// The eight corners of the unit's model bounding box (first frame of its
// current model), scaled by its model scale and placed by `transformation`,
// appended to `out`. Nothing without a model.
void ZVUUGetUnitBoxCorners(const GETransformation& transformation, const ZVComplexUnit& unit,
                           std::vector<GE3DPoint>& out);

struct ZVTileBounds {
    int32_t mMinX = 0, mMinY = 0, mMaxX = 0, mMaxY = 0;
};
// Starts at the first unit's tile and grows to take in the tile of every
// further unit the mode counts: mode 1 counts units that may not cross
// terrain type 1, mode 2 those that may, other modes all. An empty list
// leaves the bounds unchanged (false).
bool ZVUUGetUnitsTileBounds(const std::vector<const ZVComplexUnit*>& units, ZVTileBounds& bounds, int32_t mode);
