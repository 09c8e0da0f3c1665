#pragma once
// Small unit searches shared by goals, unit classes and placement: the ring
// of a square with its wall-closed corners left out, the nearest tile of a
// unit's footprint, the plane distance between two units, a visit over a
// player's units and the own drop-off buildings around a unit.

#include <cstdint>
#include <vector>

#include "halvenmoor/orders/ZVUUTileCollectors.h"

class GE3DPoint;
class RTSPlayer;
class RTSUnit;
class ZVComplexUnit;

// The game's wall test between two tiles: both hold a living wall piece.
// Tiles off the map (also x or y of -1) are never closed.
bool ZVUUTileWallPairClosed(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The ring around the square x..x+size-1, y..y+size-1 with its corners; a
// corner closed by walls on both ring sides is left out unless noWallCheck.
void ZVUUAppendTilesAroundSquareWithCorners(bool noWallCheck, int32_t x, int32_t y, int32_t size, ZVTileList& list,
                                            bool append);
// The square's open corners only (the list is cleared first).
void ZVUUListTilesAroundSquareWithCorners(bool noWallCheck, int32_t x, int32_t y, int32_t size, ZVTileList& list);

// The tile of the unit's footprint nearest the point (each footprint tile
// at its terrain height; the first on ties) and its squared distance. A
// unit under two tiles wide answers its own tile at height 0.
float ZVUUGetNearestFootprintTileToPoint(const ZVComplexUnit& unit, const GE3DPoint& point, int32_t& outX,
                                         int32_t& outY);
float ZVUUGetNearestFootprintTile(const ZVComplexUnit& unit, int32_t x, int32_t y, int32_t& outX, int32_t& outY);

// The squared distance of the two units' positions in the plane.
float ZVUUDistanceSquaredBetweenUnits(const ZVComplexUnit& a, const ZVComplexUnit& b);

// Visits every unit of a player.
class ZVUUUnitFunctor {
public:
    virtual ~ZVUUUnitFunctor() = default;
    virtual void ApplyToUnit(RTSUnit&) {}
    virtual void ApplyToComplexUnit(ZVComplexUnit&) {}
};
// The player's units in their chain's order (each unit, then its complex
// part); with secondList exactly 1 also the units waiting to join the
// player. A null player visits nothing.
void ZVUUForEachPlayerUnit(RTSPlayer* player, ZVUUUnitFunctor& functor, int32_t secondList);

// The farm-growing buildings (class attribute 55) of the unit's player that
// the unit belongs to as a farm: those whose farm search (ZVUUFindFarmNear)
// reaches the unit's tile, whatever their footprint (a building stands
// listed on its corner tile and plants its farms around its whole
// footprint, as far apart as it is wide). A building whose footprint holds
// the unit's tile counts only when the unit is one itself (so a building
// finds itself). Nearest ring first, then by unit id; each building once.
// True when any was found.
bool ZVUUScanSurroundingTiles(const ZVComplexUnit& unit, std::vector<ZVComplexUnit*>& out);

class ZVUGAttackUnit;
class ZVUUUnitFilter;
class ZVUnitClass;

// What the search for a new attack target around a tile asks of the unit
// records, the tech trees and the unit classes, installed by whoever owns
// them. Without them: no class has a tech-tree node (kind -1), no unit
// carries a force-attack count, is mounted, is at work or is an
// untargetable part, and an attacker can attack whatever its attack value
// above 0 lets it.
struct ZVUUTargetAroundTileHooks {
    int32_t (*mTechNodeKind)(const RTSPlayer* owner, const ZVUnitClass& unitClass) = nullptr;
    int32_t (*mForceAttackCount)(const ZVComplexUnit& attacker) = nullptr;
    bool (*mIsMounted)(const ZVComplexUnit& unit) = nullptr;
    bool (*mHasWorkFlag)(const ZVComplexUnit& unit) = nullptr;
    bool (*mIsUntargetablePart)(const ZVUnitClass& unitClass, const ZVComplexUnit& unit) = nullptr;
    bool (*mCanAttack)(const ZVComplexUnit& attacker, const ZVComplexUnit& target) = nullptr;
};
ZVUUTargetAroundTileHooks& ZVGetTargetAroundTileHooks();

// The units whose footprint meets the square of `radius` tiles around the
// tile and that the screen accepts, in the grid's order; the first one the
// attacker may take on becomes the goal's new target. Friends and the
// attacker's own side count only while it is forced to attack; nature only
// when it attacks the attacker. True when the goal took a new target.
bool ZVUUSearchUnitsAroundTile(const ZVUUUnitFilter& screen, ZVUGAttackUnit& goal, ZVComplexUnit& attacker,
                               int32_t tileX, int32_t tileY, int32_t radius, bool skipKindTest, bool refreshMarks);

// The farm search's reach, in rings: n * n - 1 for a farm (class 52)
// footprint n above 3, else 8. The step pattern around a centre tile: the
// square rings around it, ring by ring, each walked from its south-west
// corner east, north, west and south again; step k counts from 1, and a
// step outside 1..count gives the centre.
int32_t ZVUUGetSearchStepCount();
ZVTilePoint ZVUUGetSearchStepTile(int32_t centreX, int32_t centreY, int32_t step);
// The ring of the farm search around the unit's footprint that the tile
// lies on: 1 for the tiles touching the footprint (corners included), 2 for
// those touching ring 1, and so on; 0 inside the footprint.
int32_t ZVUUGetFarmSearchRing(const ZVComplexUnit& unit, int32_t x, int32_t y);
// The first farm (class attribute 53) of the unit's player, on the map, with
// a hit point, on the square rings around the unit's footprint from ring
// `ring` out to the search's reach (ring 1 touches the footprint), taken
// ring by ring; a farm lies on the ring of its tile. With freeOnly a
// finished farm must have food left and no farmer registered, an unfinished
// one no builder at work. ring becomes the ring after the one that found it
// (count + 1 when none did), so a caller may go on from there.
ZVComplexUnit* ZVUUFindFarmNear(const ZVComplexUnit& unit, bool freeOnly, int32_t& ring);
// The free farms around the unit (ZVUUFindFarmNear with freeOnly, from ring
// 1 on): at most one per ring, nearest ring first, the search ending at the
// first ring without one.
std::vector<ZVComplexUnit*> ZVUUListFreeFarmsAround(const ZVComplexUnit& unit);
