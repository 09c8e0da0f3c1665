#pragma once
// Helpers of fighting units: whether an enemy is in sight, the enemies a
// unit sees, the point it flees to from them, and the part of a composite
// target it hits.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"

class RTSPlayer;
class ZVComplexUnit;

// The class and unit values of the ballistic reach test that the class and
// stats records do not carry yet (each 0 without the hook, the crew cap 1).
struct ZVReachValues {
    float mHitRadius = 0.0f;   // the shot's reach around its landing point
    int32_t mLead = 0;         // how far ahead a moving shooter aims
    uint32_t mCrewSize = 0;    // the class's crew
    uint32_t mCrewMembers = 0; // the unit's crew aboard
    uint32_t mCrewCap = 1;
};
struct ZVReachHooks {
    void (*mValues)(const ZVComplexUnit& unit, ZVReachValues& out) = nullptr;
};
ZVReachHooks& ZVGetReachHooks();

// Whether a unit that may be targeted stands within the unit's line of
// sight (from the unit's tile to the other's nearest tile): a living (more
// than 1 hit point) unit of another player the owner is not at peace with
// (or any player's while the unit is forced to attack), not of nature
// (player 0), of a class the unit may target and seen by the owner. The
// world's list (in tile-x order) is walked out from the unit both ways in
// turn, a direction ending past L + 4 columns; the first match answers.
// False before the unit's next target-search time.
bool ZVUUIsEnemyInLineOfSight(const ZVComplexUnit& unit);

// The living units within the unit's line of sight of its position whose
// owner is another player the unit's owner is not at peace with (stance
// entry not 0), in tile order; the list is cleared first.
void ZVUUCollectEnemiesInSight(const ZVComplexUnit& unit, std::vector<ZVComplexUnit*>& out);

// Where the unit flees from the enemies it sees: through the widest gap
// between them (two or more), else a step away from the one; false without
// enemies or when the point has no tile.
bool ZVUUFindFleePoint(const ZVComplexUnit& unit, float& outX, float& outY);

// Where the unit's shots leave: its class's weapon node, scaled by the
// unit's size and carried into the world by its transformation (true); a
// class without one fires from half a unit above the unit's origin (false).
bool ZVUUGetWeaponNodePosition(const ZVComplexUnit& unit, GE3DPoint& out);

// The extra reach of an attack: speed x lead x 0.0001, plus half the crew
// (whole), less the hit radius above 1.2.
float ZVUUGetAttackReachAllowance(const ZVComplexUnit& unit);

// Whether a shot of the unit's projectile class, fired now along the unit's
// forward axis at its launch speed from its weapon node, comes down within
// its hit radius (for a few classes widened by the attack reach allowance)
// of the aim point of its attack-unit or attack-ground order. False without
// such an order, a projectile class or gravity, or when the shot never
// reaches the aim's height.
bool ZVUUCanProjectileReachTarget(const ZVComplexUnit& unit);

// The part of a chain of attached parts nearest to the attacker (the last
// part first, up to the root; a later part only when strictly nearer), or
// null when no part has hit points. Parts the class keeps from attacks and
// work (the target search's untargetable-part test) are passed over. A
// looped chain is walked once.
ZVComplexUnit* ZVUUChooseTargetPart(const ZVComplexUnit& attacker, ZVComplexUnit& target);

// The unit nearest to the unit that fights it or gathers from it: its
// recorded attacker while that is still valid and no projectile; otherwise,
// walking the world's list (in tile-x order) out from the unit both ways in
// turn to its ends, the non-projectile whose current goal attacks the unit
// or gathers from it, nearest by tile distance (a later one only when
// strictly nearer). Null when none.
ZVComplexUnit* ZVUUFindNearestEngagedUnit(ZVComplexUnit& unit);

// Whether the unit may move onto tile (x, y): the tile admits it (its
// terrain and its occupants' own refusals), and no other large occupant
// (class radius 1.0 or more) outside the unit's active group stands there
// idle or fighting in place.
bool ZVUUCanUnitMoveOntoTile(int32_t x, int32_t y, const ZVComplexUnit& unit);

// The tile rectangle (left, top, right, bottom; left <= right and
// bottom <= top) of the earliest area-effect zone acting on the unit whose
// source belongs to the player; false, and all zero, when none does.
bool ZVUUGetAreaEffectZoneRect(const RTSPlayer* player, const ZVComplexUnit& unit, int32_t (&out)[4]);
