#pragma once
// The paratrooper air strike: a launcher building sends a wave of aircraft
// from the map's edge behind it, in chevrons of five, over a target point
// and on to the far edge; each aircraft drops over its own point of the
// formation laid around the target. It creates units, so every machine runs
// it at the same tick; it draws no random numbers.
//
// The plan refuses (and nothing happens on any machine) a target that is not
// a finite point on the map, a target on the launcher itself and a flight
// line that does not leave the map within twice the map's diagonal.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"

class ZVComplexUnit;
class ZVPlayer;

// The unit class of the strike's aircraft, and the unit set of launchers.
inline constexpr int32_t kzvAirStrikeAircraftClass = 979;
inline constexpr int32_t kzvAirStrikeLauncherSet = 379;
// The aircraft's behaviour state once launched.
inline constexpr int32_t kzvAirStrikeFlightState = 8000;

struct ZVAirStrikePlan {
    GE3DPoint mEntry;                  // A: beyond the launcher, off the map
    GE3DPoint mTarget;                 // T, pulled inward near the exit
    GE3DPoint mExit;                   // E: beyond the target, off the map
    std::vector<GE3DPoint> mFormation; // where each aircraft starts
    std::vector<GE3DPoint> mDrops;     // where each drops its load
};

// The plan for count aircraft from the launcher's position to the target
// over a map within width by height tiles: a tile (x, y) exists for x below
// width and y below height and, with a tile test, when the test holds (a
// map's tiles fill only a diamond of its grid). False, with nothing
// planned, when refused; a target on no tile is refused.
bool ZVUUPlanAirStrike(const GE3DPoint& launcher, const GE3DPoint& target, int32_t count, uint32_t width,
                       uint32_t height, ZVAirStrikePlan& plan);
bool ZVUUPlanAirStrike(const GE3DPoint& launcher, const GE3DPoint& target, int32_t count, uint32_t width,
                       uint32_t height, const std::function<bool(uint32_t x, uint32_t y)>& tileExists,
                       ZVAirStrikePlan& plan);

// What the strike reads of the launcher and the world; the building classes
// and the map install them.
struct ZVAirStrikeServices {
    // The launcher's charge needed per strike and its aircraft count; false
    // for a class without a strike record.
    std::function<bool(const ZVComplexUnit& launcher, int32_t& cost, int32_t& count)> mRecord;
    // The launcher's accumulated charge (null: none).
    std::function<int32_t*(ZVComplexUnit& launcher)> mCharge;
    // The extent of the map's tile grid; unset, the world's map.
    std::function<bool(uint32_t& width, uint32_t& height)> mMapSize;
    // Whether the map has the tile; unset, every tile of the extent.
    std::function<bool(uint32_t x, uint32_t y)> mTileExists;
    // The aircraft class's flying height.
    std::function<float(int32_t unitClass)> mFlyingHeight;
};
ZVAirStrikeServices& ZVGetAirStrikeServices();

// Carries out a strike of the player's own launcher at the target (x, y):
// true when at least one aircraft was sent; the charge drops by the cost.
bool ZVUULaunchParatrooperAirStrike(ZVPlayer& player, ZVComplexUnit* launcher, float x, float y);
