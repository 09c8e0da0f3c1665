#pragma once
// The small targeting questions the orders, the target search, the unit
// classes and the interface ask all the time: may an attacker target a
// class, is a unit hidden by stealth, does a player see it, does it stand on
// explored ground, is a worker or a melee attacker close enough, how wide is
// a unit seen from another, and the flight path of a path projectile. They
// read units, classes, players and tiles and change nothing.
//
// Sizes are class radii used as diameters: a reach adds two and halves them.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"

class RTSPlayer;
class ZVComplexUnit;
class ZVUnit;
class ZVUnitClass;

// What the tests need of the diplomacy and the unit records, installed by
// the code that owns them. Without them nobody's stance hides anything,
// every player follows the visibility rules, no unit is stealthed, a class's
// weapon and armour types are its damage and unit types, and no class is in
// a unit set.
struct ZVTargetingHooks {
    // The stance entry of `of` towards the player number (0: at peace).
    uint32_t (*mStance)(const RTSPlayer* of, uint32_t playerNumber) = nullptr;
    // The player's visibility-rules byte (clear: it sees every unit).
    bool (*mFollowsVisibilityRules)(const RTSPlayer* player) = nullptr;
    // The game unit's stealth level (above 0: it can hide).
    int32_t (*mStealthLevel)(const ZVComplexUnit& unit) = nullptr;
    bool (*mInUnitSet)(const ZVUnitClass& unitClass, uint32_t set) = nullptr;
    // The weapon-to-hit factor of an armour row and a weapon column.
    float (*mWeaponToHit)(int32_t armourType, int32_t weaponType) = nullptr;
};
ZVTargetingHooks& ZVGetTargetingHooks();

bool ZVUUIsValidTargetClass(const ZVComplexUnit* attacker, const ZVUnitClass* target);
bool ZVUUCanTargetClass(const ZVComplexUnit* attacker, const ZVUnitClass* target);
bool ZVUUIsUnitStealthedFrom(const ZVComplexUnit& unit, const RTSPlayer* player);
// Mode 1 asks whether the tile is seen (reveal-all counts); any other mode
// reads the raw sight count.
bool ZVUUIsUnitVisibleToPlayer(const ZVComplexUnit& unit, const RTSPlayer* player, int32_t mode);
bool ZVUUIsUnitOnExploredTile(const ZVComplexUnit& unit, const RTSPlayer* player);
// Every one of the eight tiles around the unit's tile holds a wall piece.
bool ZVUUIsWalledIn(const ZVComplexUnit& unit);
// A unit of a class that stands on walls (class flag 450), on a tile with a
// wall piece, with wall pieces all around it: it cannot fire or cast from
// there.
bool ZVUUIsWalledInOnWallTile(const ZVComplexUnit& unit);

// ((0.071 + a + b) k)^2 > 4 d.
bool ZVUUIsWithinContactDistance(float squaredDistance, float sizeA, float sizeB, float factor);
bool ZVUUIsWithinWorkReach(const ZVComplexUnit& worker, const ZVComplexUnit& target);
bool ZVUUIsWithinGatherReachAtDistance(float squaredDistance, const ZVComplexUnit& gatherer, const ZVUnit& target);
bool ZVUUIsWithinGatherReach(const ZVComplexUnit& gatherer, const ZVUnit& target);
// The target is any unit: a resource may be a simple unit.
bool ZVUUIsPointWithinGatherReach(const GE3DPoint& point, const ZVComplexUnit& gatherer, const ZVUnit& target);
// A negative squared distance is measured between the two units. A target
// whose class checks heights is in reach only within the attacker's model
// height above or below it.
bool ZVUUIsWithinMeleeReach(const ZVComplexUnit& attacker, const ZVComplexUnit& target, float squaredDistance);

// The unit's size as seen along the line to the other unit: full head on or
// from behind, a tenth from the side.
float ZVUUGetExtentTowards(const ZVComplexUnit& unit, const ZVComplexUnit& other);

// The six points of a path projectile's flight from its launch point to its
// attack-ground target (the origin without one), curving to one side for
// odd unit ids and the other for even ones.
void ZVUUBuildProjectileFlightPath(const ZVComplexUnit& projectile, std::vector<GE3DPoint>& points);
