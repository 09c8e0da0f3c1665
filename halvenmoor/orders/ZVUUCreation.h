#pragma once
// Making units and finding their places near other units: a new unit put on
// the map for its owner, a new construction site of a class at a tile, the
// tiles around a unit nearest another first, the first tile of a list where
// a unit can stand near an anchor, and the two firing tests of a ranged
// attacker (from where it stands, and with a projectile).

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"

class RTSPlayer;
class ZVComplexUnit;
class ZVUnitClass;

// What creation and the firing tests need of the world, the map analysis,
// the players and the messages; each owner installs its entry. Without them
// nothing is told, every line between tiles is clear, every launch has a
// solution and walls never stop a shooter.
struct ZVCreationHooks {
    // A unit was created for its owner (the world's change notification,
    // the remembered images, statistics with recordStatistics).
    void (*mUnitCreated)(ZVComplexUnit& unit, bool recordStatistics) = nullptr;
    // Whether the straight line between two tiles meets no obstacle.
    bool (*mLineClear)(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, const ZVComplexUnit* unit) = nullptr;
    // The continent test of a unit on its way from one tile to another
    // (without one every tile is reachable).
    bool (*mReachable)(const ZVComplexUnit* unit, const ZVUnitClass& unitClass, int32_t fromX, int32_t fromY,
                       int32_t toX, int32_t toY) = nullptr;
    // A shooter whose place on a wall keeps it from firing (without it the
    // unit utilities' walled-in rule, ZVUUIsWalledInOnWallTile).
    bool (*mWalledInRule)(const ZVComplexUnit& attacker) = nullptr;
    // The ballistic test of the attacker's projectile class from its weapon
    // node to the target's aim point (high arc as asked).
    bool (*mLaunchSolution)(const ZVComplexUnit& attacker, const ZVComplexUnit& target, bool highArc) = nullptr;
    // The alternative firing test of a class with its own rule, and whether
    // a class has it; whether a class skips the line-of-fire test.
    bool (*mUsesAlternativeFiring)(const ZVUnitClass& unitClass) = nullptr;
    bool (*mAlternativeFiring)(const ZVComplexUnit& attacker, const ZVComplexUnit& target) = nullptr;
    bool (*mSkipsLineOfFire)(const ZVUnitClass& unitClass) = nullptr;
};
ZVCreationHooks& ZVGetCreationHooks();

// A unit of the class for the owner at the point, facing yaw: on its tile,
// on the terrain, with its contacts, and in the owner's units with a new
// id; the owner holds the unit's reference. Null without an owner, or when
// the pool is exhausted.
ZVComplexUnit* ZVUUPlaceNewUnit(ZVUnitClass& unitClass, const GE3DPoint& at, float yaw, RTSPlayer* owner);

// A new construction site of the class (table index) for the player at the
// tile, facing `angle`: 1 hit point, and so for every unit up its parent
// chain when the class is a building of category 1. Null when there is no
// such class. A farm-growing building (class flag 55) its owner sees sends
// the replanting of the farms around it, from the machine that gives the
// owner its orders only (ZVBuildRepairServices).
ZVComplexUnit* ZVUUCreateUnit(RTSPlayer* player, int32_t classIndex, int32_t tileX, int32_t tileY,
                              bool recordStatistics, float angle);

// Clears the list, then the ring of tiles around the unit's footprint
// (corners included), nearest to the reference unit first, then the unit's
// own tile unless its class is a gate or has class flag 53. The ring and
// corners arguments do not change the result (every caller passes 1).
void ZVUUCollectTilesAroundUnit(const ZVComplexUnit& reference, const ZVComplexUnit& unit, int32_t ring, bool corners,
                                bool classOperation, ZVTileList& out);

// The first tile of the list, in order, that the unit may enter, that is
// reachable from the anchor, that has a free spot (found from the anchor's
// tile and size) and, without skipLine, a clear line to the anchor's tile.
// The spot goes to `out`. False (out unchanged) when no tile fits.
bool ZVUUFindPlacementInTileList(const ZVTileList& tiles, const ZVComplexUnit* unit, const ZVComplexUnit& anchor,
                                 bool skipLine, GE3DPoint& out, float radius);

// Whether a ranged attacker can hit the target from where it stands: in
// range (a building target's half size taken off the distance) and with a
// free line of fire.
bool ZVUUCanFireFromHere(const ZVComplexUnit& attacker, const ZVComplexUnit& target);
// Whether a projectile-firing attacker has a launch solution and a free line
// of fire.
bool ZVUUCanHitWithProjectile(const ZVComplexUnit& attacker, const ZVComplexUnit& target);
