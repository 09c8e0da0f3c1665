#pragma once
// Putting a ship on the water beside a unit on or by the shore, and
// straightening ships' paths in open water.
//
// The spot search sweeps a circle around the anchor unit and takes the
// first angle at which a ship of the class fits on water connected to the
// anchor, facing along the circle; the anchor remembers where the search
// ended, so consecutive ships spread around it.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"

class ZVComplexUnit;
class ZVUnitClass;

// The path-area group (first kind) of a tile; by default the map
// analysis's.
struct ZVShoreServices {
    uint16_t (*mPathAreaGroup)(int32_t x, int32_t y) = nullptr;
};
ZVShoreServices& ZVGetShoreServices();

// The measures of the circle for a ship class: the ship's distance from
// the anchor's centre and half the angle between trials.
struct ZVShoreCircle {
    float mHalf = 0, mDistance = 0, mStep = 0;
};
ZVShoreCircle ZVUUGetShoreCircle(const ZVUnitClass& shipClass);

// True when a spot was found; `out` then holds the ship's position and yaw
// (after five sweeps without one it holds the last trial's). The anchor's
// next start angle advances either way.
bool ZVUUFindTransportLandingSpot(float targetX, float targetY, const ZVUnitClass& shipClass, ZVComplexUnit& anchor,
                                  bool faceTarget, GETransformation& out);
// Appends the units on the tiles along the ship's keel; sorted without
// repeats when the list holds more than one unit.
void ZVUUCollectUnitsAlongHull(const GETransformation& at, const ZVUnitClass& shipClass, ZVUnitList& units);
// Drops the intermediate waypoints that a straight course in open water
// can replace (never more than three in a row, never the first five, never
// near other units).
void ZVUUThinNavalPath(const ZVComplexUnit& unit, std::vector<GE3DPoint>& path, bool enable);
