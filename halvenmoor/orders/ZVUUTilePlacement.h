#pragma once
// Whether a class may stand on a tile for a player, tile by tile and over a
// building's footprint, and the clearing of a footprint's standing units
// before a building goes there.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/orders/ZVUUPlacementBlockers.h"

class RTSPlayer;
class ZVComplexUnit;
class ZVUnitClass;

// The slope a placed building tolerates when nothing else is asked.
inline constexpr float kzvPlacementSlopeTolerance = 0.225f;

// The free placement of the scenario editor: 1 while units go wherever
// their terrain and room allow.
uint8_t& ZVUUFreePlacementMode();

// The full test of tile (x, y), the first failing step refusing: the tile
// exists; with a builder the builder's continent reaches it and it lies in
// the builder's second path area group; with player checks and exploration asked, the player explored
// it; its four neighbours exist; the class may stand on its terrain; it is
// flat within the tolerance; no unit on it blocks the class and it lies in
// none of the player's no-build zones. occupied (when given) tells whether
// units that may make room stand there.
bool ZVUUCheckTilePlacement(const RTSPlayer* player, const ZVComplexUnit* builder, int32_t classId, int32_t x,
                            int32_t y, bool skipPlayerChecks, int32_t occupancyOption, uint8_t* occupied,
                            bool checkExploration, float slopeTolerance);
// The full test without a builder, at the usual tolerance.
bool ZVUUIsTilePlaceable(const RTSPlayer* player, int32_t classId, int32_t x, int32_t y, bool skipPlayerChecks,
                         int32_t occupancyOption, bool checkExploration);
// While one lives on the thread, a search over building sites: each
// answer of ZVUUIsTilePlaceable is kept by tile and its arguments and asked
// once, and the players' standing units are indexed
// (ZVUUPlacementBlockersIndexScope). For searches that move, make or remove
// no unit and change no tile while they look. Scopes nest (the outermost
// one keeps the answers).
class ZVUUPlacementSearchScope {
public:
    ZVUUPlacementSearchScope();
    ~ZVUUPlacementSearchScope();
    ZVUUPlacementSearchScope(const ZVUUPlacementSearchScope&) = delete;
    ZVUUPlacementSearchScope& operator=(const ZVUUPlacementSearchScope&) = delete;

private:
    ZVUUPlacementBlockersIndexScope mStanding;
    bool mOwnsAnswers = false;
};
// The full test (exploration asked for outside free placement); a wall
// refused there may still go on the player's own living wall of that class
// that is no gate.
bool ZVUUIsTilePlaceableForPlayer(const RTSPlayer* player, int32_t classId, int32_t x, int32_t y,
                                  bool skipPlayerChecks);
// The test of free placement: the terrain, a perfectly flat tile and no
// blocking unit (the classes the editor places anywhere skip these), a
// spaced class of footprint 1 that is no building (a mobile one aside)
// also the spacing test, and in every case the four neighbours.
bool ZVUUCheckTilePlacementFree(const RTSPlayer* player, int32_t classId, const GE3DPoint& point, int32_t x,
                                int32_t y);
// The spacing of a class's units in free placement: with mode 1 a unit of
// footprint 1 keeps from other units by the mean of the two classes' radii,
// except from those of the unit set named (-1: none). The class records
// carry neither value, so the spacing is off unless it is set here (null
// for a class id outside the table).
struct ZVUUClassSpacing {
    int32_t mMode = 0;
    int32_t mNeighbourSet = -1;
};
ZVUUClassSpacing* ZVUUGetClassSpacing(int32_t classId);
// The spacing test of a class at the point: no unit of the unit grid's
// cells around tile (x, y) (one cell to every side) stands within the mean
// of its class's and this class's radii of the point unless its class is in
// this class's spacing neighbour set; units are ignored when both classes
// share the spacing exemption (class bit 421).
bool ZVUUIsClearOfSameClass(const ZVUnitClass& unitClass, const GE3DPoint& point, int32_t x, int32_t y);
// The free test in free placement, the full test otherwise.
bool ZVUUIsTilePlaceableInMode(const RTSPlayer* player, int32_t classId, const GE3DPoint& point, int32_t x, int32_t y,
                               bool skipPlayerChecks, int32_t occupancyOption, bool checkExploration);
// Whether every unit on tile (x, y) lets a unit of the class in (none rates
// it in the way); the class that must see where it goes needs the tile
// explored by the player first.
bool ZVUUAreTileUnitsPassable(const RTSPlayer* player, int32_t classId, int32_t x, int32_t y);
// Every tile of the footprint [x, x + L) x [y, y + L) exists and passes;
// a class that stands on the shore (a dock) also finds the land it needs
// around it (ZVUUIsOnShore).
bool ZVUUIsBuildingPlaceable(const ZVUnitClass& unitClass, const RTSPlayer* player, int32_t x, int32_t y);
// A building of the shore (class flag 44, the dock's define) touches land:
// at least this many tiles on the border of its tested rectangle are
// ground, neither water nor cliff.
inline constexpr int32_t kzvShoreLandTiles = 3;
// The tiles on the border of the rectangle [x0, x1] x [y0, y1] (both ends
// included) that exist and are ground: of no terrain kind of deep or
// shallow water or cliff.
int32_t ZVUUCountLandTilesOnBorder(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// True for a class that does not stand on the shore; for one that does,
// whether its footprint [x, x + L) x [y, y + L) with the row and column
// after it has kzvShoreLandTiles of ground on its border.
bool ZVUUIsOnShore(const ZVUnitClass& unitClass, int32_t x, int32_t y);
// Every tile of the rectangle x..x+width-1, y..y+height-1 passes the tile
// test without a builder (ZVUUIsTilePlaceable); a rectangle without tiles
// (a side below 1) is refused.
bool ZVUUIsRectPlaceable(const RTSPlayer* player, int32_t classId, int32_t x, int32_t y, int32_t width,
                         int32_t height, bool skipPlayerChecks, int32_t occupancyOption, bool checkExploration);
// The same for a unit of the class that goes there itself: every tile passes
// the full test with the unit as builder, for its owner, at the usual
// tolerance.
bool ZVUUArePointsPlaceable(const ZVComplexUnit& unit, int32_t classId, int32_t x, int32_t y, int32_t width,
                            int32_t height, bool skipPlayerChecks, int32_t occupancyOption, bool checkExploration);

// What a standing unit does when a footprint is cleared: it moves away from
// the building of the class at the tile (installed by the unit orders;
// unset, units stay).
using ZVMoveAwayHandler = void (*)(ZVComplexUnit& unit, const RTSPlayer* player, const ZVUnitClass& unitClass,
                                   int32_t tileX, int32_t tileY, bool strict);
void ZVUUSetMoveAwayHandler(ZVMoveAwayHandler handler);
// The units on the footprint (the unit's own, or the square of side L
// centred on the tile) but the unit are asked to move away; unless strict,
// only the player's and its allies' idle (or about to be) units, and always
// the units of category 17; an aircraft in the air stays.
void ZVUUClearFootprint(ZVComplexUnit* unit, const ZVUnitClass& unitClass, const RTSPlayer* player, int32_t x,
                        int32_t y, bool strict);
