#pragma once
// Where a unit may stand and where a new one goes: the tile admission that
// movement, collisions and placement share, the search for a free point
// inside a tile (several small units may share one), the room an occupant
// leaves, and the ring search around a tile for a free, reachable place
// with the orientation the unit takes there.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEOrientation.h"
#include "corvane/graphics/GETransformation.h"

class RTSPlayer;
class ZVComplexUnit;
class ZVUnitClass;

// Whether the unit may enter tile (x, y): the tile exists, is not an edge
// tile of the terrain mesh, the unit may cross its terrain, and every unit
// standing on it lets the unit pass. Without a unit only the tile is tested.
bool ZVUUCanUnitEnterTile(int32_t x, int32_t y, const ZVComplexUnit* unit);

// The scan of a tile for a free point: a start offset from the tile's
// centre, the steps between trials and their number, chosen by the pattern
// size p, the centre size s and the offset (dx, dy) of the target tile from
// the source tile.
struct ZVSpotPattern {
    float mStartX = 0, mStartY = 0;
    float mStepX = 0, mStepY = 0;
    uint32_t mTrials = 0;
};
ZVSpotPattern ZVUUGetSpotSearchPattern(float patternSize, int32_t centreSize, int32_t dx, int32_t dy,
                                       bool startAtCentre);

// Whether an occupant leaves room for a unit of the class (placed by
// `placer`, which may be null) at the point.
bool ZVUUOccupantLeavesRoom(const ZVComplexUnit* placer, const ZVUnitClass& unitClass, const ZVComplexUnit& occupant,
                            const GE3DPoint& point);
// A free point in the target tile for a unit of the class; radius 0 takes
// the class's radius. The pattern is at least 0.05 wide, so a class without
// a radius still ends its scan. Here and in the point test below, a point
// another member of the unit's moving group is bound for is not free.
bool ZVUUFindFreeSpotInTile(const ZVComplexUnit* unit, const ZVUnitClass& unitClass, int32_t sourceX, int32_t sourceY,
                            int32_t size, int32_t targetX, int32_t targetY, bool startAtCentre, GE3DPoint& out,
                            const std::vector<ZVComplexUnit*>* avoid, float radius);
bool ZVUUIsPointPlaceable(const GE3DPoint& point, const ZVComplexUnit* unit, const ZVUnitClass& unitClass,
                          const std::vector<ZVComplexUnit*>* avoid);

// Whether two tiles' continents allow the move. The default (also what
// setting null restores) is the world's map analysis: the same continent,
// one connected for the class's movement mask, or, for a class that moves
// on water or when crossing is allowed, one the pair table joins to it;
// both continents must exist. Before any analysis every tile passes.
using ZVContinentTest = bool (*)(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, const ZVUnitClass& unitClass,
                                 bool crossContinent);
void ZVUUSetContinentTest(ZVContinentTest test);
ZVContinentTest ZVUUGetContinentTest();

// The class of an anchor whose first ring is line-checked too.
inline constexpr int32_t kzvLineCheckedAnchorClass = 606;

// The ring search: rings 1 (0 with startAtCentre) to maxRing around the
// centre square; the first tile that is enterable, reachable and has a free
// spot wins. Without corners, a search past the first ring (or around an
// anchor of the line-checked class) also skips a tile that a wall hides from
// the anchor's nearest footprint tile (from the centre without an anchor).
// The unit faces away from the anchor, toward the reference point with
// ringOrder, else pi. False (outputs unchanged) when none fits.
bool ZVUUFindPlacementForUnit(const GE3DPoint& reference, const ZVComplexUnit* unit, const ZVUnitClass* unitClass,
                              int32_t centreX, int32_t centreY, int32_t centreSize, int32_t maxRing, bool corners,
                              bool startAtCentre, bool ringOrder, bool crossContinent, GETransformation& out,
                              GEOrientation& outAngles, const ZVComplexUnit* anchor,
                              const std::vector<ZVComplexUnit*>* avoid);
bool ZVUUFindPlacementForClass(const ZVUnitClass& unitClass, int32_t centreX, int32_t centreY, int32_t centreSize,
                               int32_t maxRing, bool corners, bool startAtCentre, bool ringOrder, bool crossContinent,
                               GETransformation& out, const ZVComplexUnit* anchor,
                               const std::vector<ZVComplexUnit*>* avoid);
